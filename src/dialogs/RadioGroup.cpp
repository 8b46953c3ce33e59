/*
 * Lays out one radio button per item and leaves the selection to a QButtonGroup, whose button ids
 * are the item indices. Clicks are passed on as itemClicked; setItemIndex changes the selection
 * without that signal.
 */
#include "dialogs/RadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

namespace orlenta {

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), buttons_(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    for (int index = 0; index < items.size(); ++index) {
        auto* button = new QRadioButton(items[index], this);
        // The explicit id matters: without one, QButtonGroup assigns negative ids of its own.
        buttons_->addButton(button, index);
        layout->addWidget(button);
    }
    connect(buttons_, &QButtonGroup::idClicked, this, &TRadioGroup::itemClicked);
}

int TRadioGroup::ItemIndex() const {
    return buttons_->checkedId();
}

QAbstractButton* TRadioGroup::focusItem() const {
    if (QAbstractButton* checked = buttons_->checkedButton()) return checked;
    return buttons_->button(0);
}

void TRadioGroup::setItemIndex(int index) {
    if (QAbstractButton* button = buttons_->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group refuses to uncheck its last checked button.
    if (QAbstractButton* checked = buttons_->checkedButton()) {
        // Exclusivity is lifted just for the uncheck and restored at once, so later clicks again
        // leave one item selected.
        buttons_->setExclusive(false);
        checked->setChecked(false);
        buttons_->setExclusive(true);
    }
}

}  // namespace orlenta
