#include "app/RecentFiles.h"

#include <QFileInfo>

namespace orlenta {

void RecentFiles::setEntries(const QStringList& entries) {
    entries_.clear();
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        if (!it->isEmpty()) AddItem(*it);
    }
}

void RecentFiles::AddItem(const QString& name) {
    entries_.removeIf([&](const QString& e) { return e.compare(name, Qt::CaseInsensitive) == 0; });
    entries_.prepend(name);
    while (entries_.size() > kMaxEntries)
        entries_.removeLast();
}

void RecentFiles::RemoveObsoleteItems() {
    entries_.removeIf([](const QString& e) { return !QFileInfo(e).isFile(); });
}

QString RecentFiles::takeItem(int i) {
    if (i < 0 || i >= entries_.size()) return {};
    return entries_.takeAt(i);
}

}  // namespace orlenta
