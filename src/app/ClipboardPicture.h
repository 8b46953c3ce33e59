#pragma once

// The picture this program puts on the clipboard. Another program that
// pastes it gets a Windows bitmap (offered first) or a PNG, each made only
// when asked for, by our own writers, on a thread of its own: while it is
// made the window goes on painting, and user input waits. The last one made
// is kept for the next paste.

#include <QMimeData>
#include <memory>

#include "image/Bitmap.h"

namespace orlenta {

class ClipboardPicture : public QMimeData {
    Q_OBJECT
  public:
    explicit ClipboardPicture(Bitmap picture);
    ~ClipboardPicture() override;

    // The picture as copied, for a paste into this program.
    const Bitmap& picture() const;

    QStringList formats() const override;

  protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

  private:
    struct Files;
    // Shared with every paste still waiting for its file, so that the
    // clipboard may drop this object meanwhile.
    std::shared_ptr<Files> files_;
};

}  // namespace orlenta
