/*
 * Builds a save dialog whose type list comes from pictureWriters() and keeps the default suffix in
 * step with the chosen type. The constructor fills two maps, from filter text to suffix and from
 * extension to filter, which propose() and useType() then read. On accept() the completed name
 * goes through the caller's refusal_, and the base class closes the dialog only if that returns an
 * empty text.
 */
#include "dialogs/PictureSaveDialog.h"

#include <QFileInfo>
#include <QMessageBox>
#include <QStringList>
#include <utility>

#include "codecs/Writers.h"
#include "dialogs/FileDialogCompletion.h"
#include "dialogs/MessageBoxes.h"

namespace orlenta {

namespace {

const QString kTitle = QStringLiteral("Speichern unter");
const QString kAllTypes = QStringLiteral("Alle speicherbaren Bilder (%1)");
// A name without extension under "all types" becomes a JPEG, as it always did.
const QString kDefaultSuffix = QStringLiteral("jpg");

QString patternsOf(const PictureWriter& writer) {
    QStringList patterns;
    for (const std::string_view extension : writer.extensions)
        patterns.append(QStringLiteral("*.") + QString::fromUtf8(extension));
    return patterns.join(u' ');
}

}  // namespace

PictureSaveDialog::PictureSaveDialog(QWidget* parent, Refusal refusal)
    : QFileDialog(parent, kTitle), refusal_(std::move(refusal)) {
    setOption(QFileDialog::DontUseNativeDialog);
    setOption(QFileDialog::DontConfirmOverwrite);
    setAcceptMode(QFileDialog::AcceptSave);
    closeCompletionWithDialog(*this);

    QStringList filters;
    QStringList allPatterns;
    for (const PictureWriter& writer : pictureWriters()) {
        const QString filter =
            QStringLiteral("%1 (%2)").arg(QString::fromUtf8(writer.typeName), patternsOf(writer));
        filters.append(filter);
        // The first extension listed is the one added to a bare name, so a writer needs at least
        // one; front() on an empty list is undefined.
        suffixOfFilter_.insert(filter, QString::fromUtf8(writer.extensions.front()));
        for (const std::string_view extension : writer.extensions)
            filterOfExtension_.insert(QString::fromUtf8(extension), filter);
        allPatterns.append(patternsOf(writer));
    }
    allTypes_ = kAllTypes.arg(allPatterns.join(u' '));
    suffixOfFilter_.insert(allTypes_, kDefaultSuffix);
    filters.prepend(allTypes_);
    setNameFilters(filters);
    connect(this, &QFileDialog::filterSelected, this, &PictureSaveDialog::useType);
    useType(allTypes_);
}

void PictureSaveDialog::useType(const QString& filter) {
    setDefaultSuffix(suffixOfFilter_.value(filter, kDefaultSuffix));
}

void PictureSaveDialog::propose(const QString& name) {
    selectFile(name);
    // suffix() is what follows the last dot, lowered to match the map's keys: "scan.old.PNG" is
    // looked up as "png".
    const QString filter = filterOfExtension_.value(QFileInfo(name).suffix().toLower(), allTypes_);
    selectNameFilter(filter);
    // filterSelected reports the user's choice, so a type chosen from code sets its suffix here.
    useType(filter);
}

void PictureSaveDialog::accept() {
    // The name as the dialog would give it, the chosen type's extension added.
    useType(selectedNameFilter());
    const QString name = selectedFiles().value(0);
    // An empty name or a folder is left to the base class, which does not treat a folder as a file
    // to save.
    if (!name.isEmpty() && !QFileInfo(name).isDir()) {
        const QString refused = refusal_(name);
        if (!refused.isEmpty()) {
            showMessage(this, QMessageBox::Warning, kTitle, refused);
            return;
        }
    }
    QFileDialog::accept();
}

}  // namespace orlenta
