#include "app/ClipboardPicture.h"

#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <future>
#include <span>
#include <thread>
#include <utility>
#include <vector>

#include "codecs/Writers.h"
#include "dialogs/QtBitmap.h"

namespace orlenta {

namespace {

const QString kBmp = QStringLiteral("image/bmp");
const QString kPng = QStringLiteral("image/png");
// Qt's own name for a picture; other Qt programs ask for it as a file, this
// one as a QImage.
const QString kQtImage = QStringLiteral("application/x-qt-image");
constexpr std::chrono::milliseconds kPoll(5);

enum class Kind : std::uint8_t { Bmp, Png };

QByteArray joined(const FileBytes& file) {
    QByteArray bytes(static_cast<qsizetype>(file.size()), Qt::Uninitialized);
    char* at = bytes.data();
    file.forEachBatch([&at](FileBytes::Batch batch) {
        for (const std::span<const std::uint8_t> piece : batch) {
            std::memcpy(at, piece.data(), piece.size());
            at += piece.size();
        }
    });
    return bytes;
}

QByteArray encoded(const Bitmap& picture, Kind kind) {
    if (kind == Kind::Bmp) return joined(compactBmpFileBytes(picture));
    QByteArray png;
    encodeQuickPngInto(picture, [&png](std::size_t size) {
        png = QByteArray(static_cast<qsizetype>(size), Qt::Uninitialized);
        return std::span(reinterpret_cast<std::uint8_t*>(png.data()), size);
    });
    return png;
}

bool isReady(const std::shared_future<QByteArray>& file) {
    return file.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

// The event loop runs on, without user input, until the file is there.
void waitPainting(const std::shared_future<QByteArray>& file) {
    if (isReady(file)) return;
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &file] {
        if (isReady(file)) loop.quit();
    });
    poll.start(kPoll);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    file.wait();  // an event loop that is quitting returns at once
}

}  // namespace

struct ClipboardPicture::Files {
    struct Making {
        Kind kind;
        std::shared_future<QByteArray> file;
        std::thread worker;
    };

    explicit Files(Bitmap copied) : picture(std::move(copied)) {}
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;
    ~Files() {
        for (Making& making : files) {
            if (making.worker.joinable()) making.worker.join();
        }
    }

    // The file being made or made last of that kind; one begun if none is.
    std::shared_future<QByteArray> file(Kind kind) {
        const auto found = std::find_if(files.begin(), files.end(), [kind](const Making& making) {
            return making.kind == kind;
        });
        if (found != files.end()) return found->file;
        // Only the last file made is kept: one of each kind can be a lot of memory.
        std::erase_if(files, [](Making& making) {
            if (!isReady(making.file)) return false;
            making.worker.join();
            return true;
        });
        std::packaged_task<QByteArray()> task(
            [copy = picture, kind] { return encoded(copy, kind); });
        Making making{kind, task.get_future().share(), {}};
        making.worker = std::thread(std::move(task));
        files.push_back(std::move(making));
        return files.back().file;
    }

    const Bitmap picture;  // shares the pixels, which nobody writes to
    std::vector<Making> files;
};

ClipboardPicture::ClipboardPicture(Bitmap picture)
    : files_(std::make_shared<Files>(std::move(picture))) {}

ClipboardPicture::~ClipboardPicture() = default;

const Bitmap& ClipboardPicture::picture() const {
    return files_->picture;
}

QStringList ClipboardPicture::formats() const {
    return {kBmp, kPng};
}

QVariant ClipboardPicture::retrieveData(const QString& mimeType, QMetaType type) const {
    if (mimeType == kQtImage && type.id() == QMetaType::QImage) return toQImage(files_->picture);
    Kind kind = Kind::Png;
    if (mimeType == kBmp) {
        kind = Kind::Bmp;
    } else if (mimeType != kPng && mimeType != kQtImage) {
        return {};
    }
    // From here on nothing of this object is touched: the clipboard may
    // drop it while the loop runs.
    const std::shared_ptr<Files> files = files_;
    try {
        const std::shared_future<QByteArray> file = files->file(kind);
        waitPainting(file);
        return file.get();
    } catch (const std::exception&) {
        // No memory or no thread: the other program gets nothing, and this one goes on.
        return {};
    }
}

}  // namespace orlenta
