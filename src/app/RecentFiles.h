#pragma once

#include <QStringList>

namespace orlenta {

// The recent-files list: at most five full file names, the most recent first.
class RecentFiles {
  public:
    static constexpr int kMaxEntries = 5;

    const QStringList& entries() const { return entries_; }
    void setEntries(const QStringList& entries);

    // An entry already present (compared without regard to case) moves to the top.
    void AddItem(const QString& name);
    // Drops every entry for which no file exists.
    void RemoveObsoleteItems();
    // Takes entry i out and returns it.
    QString takeItem(int i);
    void clear() { entries_.clear(); }

  private:
    QStringList entries_;
};

// The list to store when another copy of the program may have stored its own
// since this one loaded `asLoaded`: this copy's newly used entries first, then
// the other's new ones, then the rest of this copy's, at most kMaxEntries.
// Entries this copy dropped stay dropped.
QStringList mergedRecentFiles(const QStringList& ours, const QStringList& asLoaded,
                              const QStringList& onDisk);

}  // namespace orlenta
