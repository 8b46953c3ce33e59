/*
 * Keeps the recent-files list short, free of duplicates and newest first, and merges it with a
 * list that another running copy has stored meanwhile.
 */
#include "app/RecentFiles.h"

#include <QFileInfo>

namespace orlenta {

void RecentFiles::setEntries(const QStringList& entries) {
    entries_.clear();
    // Goes backwards because AddItem puts each name on top; of duplicates, the one nearest the
    // front decides the place.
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

namespace {

qsizetype indexOf(const QStringList& list, const QString& name) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

}  // namespace

QStringList mergedRecentFiles(const QStringList& ours, const QStringList& asLoaded,
                              const QStringList& onDisk) {
    // The end of ours that still stands in its loaded order is what this copy
    // did not use; everything before it was used here since.
    qsizetype unused = ours.size();
    qsizetype later = asLoaded.size();
    while (unused > 0) {
        const qsizetype loadedAt = indexOf(asLoaded, ours[unused - 1]);
        // With A, B loaded and B, A now, A matches but B stands at or after later, so B counts as
        // used.
        if (loadedAt < 0 || loadedAt >= later) break;
        later = loadedAt;
        --unused;
    }
    QStringList merged = ours.mid(0, unused);
    for (const QString& name : onDisk) {
        // A name that was loaded but is gone from ours was dropped here and must not return. Ours
        // C, A, B, loaded A, B and on disk D, A, B give C, D, A, B.
        if (indexOf(asLoaded, name) < 0 && indexOf(ours, name) < 0 && indexOf(merged, name) < 0)
            merged.append(name);
    }
    merged.append(ours.mid(unused));
    return merged.mid(0, RecentFiles::kMaxEntries);
}

QString RecentFiles::takeItem(int i) {
    if (i < 0 || i >= entries_.size()) return {};
    return entries_.takeAt(i);
}

}  // namespace orlenta
