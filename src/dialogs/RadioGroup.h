#pragma once

#include <QGroupBox>
#include <QStringList>

class QAbstractButton;
class QButtonGroup;

namespace orlenta {

// A titled group of radio buttons of which at most one is selected; at the
// start none is. Items are numbered from 0 in the order given.
class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    // -1 when no item is selected.
    int ItemIndex() const;
    // -1 (or any number that names no item) selects none.
    void setItemIndex(int index);
    // Where the focus goes into the group: the selected item, else the first.
    QAbstractButton* focusItem() const;

  signals:
    // The user clicked an item (also the one already selected).
    void itemClicked(int index);

  private:
    QButtonGroup* buttons_;
};

}  // namespace orlenta
