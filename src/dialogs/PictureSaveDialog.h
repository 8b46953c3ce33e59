#pragma once

#include <QFileDialog>
#include <QMap>
#include <functional>

namespace orlenta {

// The picture save dialog: it offers only the types the program writes, adds
// the chosen type's extension to a name typed without one, and stays open
// with a message for a name the program must not take. It does not ask
// before replacing a file.
class PictureSaveDialog : public QFileDialog {
    Q_OBJECT
  public:
    // Why a name is refused, in the user's words; empty for a name the
    // program takes.
    using Refusal = std::function<QString(const QString& name)>;

    PictureSaveDialog(QWidget* parent, Refusal refusal);

    // Proposes the full name and chooses the type of its extension, or all
    // written types when it has none of them.
    void propose(const QString& name);

  public slots:
    void accept() override;

  private:
    void useType(const QString& filter);

    Refusal refusal_;
    QMap<QString, QString> suffixOfFilter_;
    QMap<QString, QString> filterOfExtension_;
    QString allTypes_;
};

}  // namespace orlenta
