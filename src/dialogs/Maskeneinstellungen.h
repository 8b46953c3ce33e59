#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

#include "codecs/Picture.h"
#include "image/Bitmap.h"
#include "image/Mask.h"

class QBoxLayout;
class QFileDialog;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orlenta {

class GrayLevelEdit;
class PictureView;

// The mask of mask removal: a reference picture, the comparison value below
// which its pixels are marked, and the mask built from them, shown in the
// dialog and grown pixel by pixel on request. Created once and only hidden
// after use, so reference, mask and values last for the run; nothing is
// stored. OK accepts, "Abbrechen" and the close box reject.
//
// The comparison value is a gray level of the working image, in its scale
// (setWhiteLevel; it starts at 32 of 255); a reference of another white
// level is compared in its own scale, the value scaled by the ratio.
class TMaskendaten : public QDialog {
    Q_OBJECT
  public:
    explicit TMaskendaten(QWidget* parent = nullptr);

    // The working image's size, recorded by mask removal before the
    // reference is loaded; a reference of another size is announced.
    int Origwidth = 0;
    int Origheight = 0;

    // Asks for a picture with OpenDialog1; a chosen name goes into
    // `dateiname` and is loaded.
    void Openbutclick();
    // Loads the reference named in `dateiname` (24 bits per pixel) and shows
    // it; a mask must then be built anew. A size other than Origwidth x
    // Origheight is announced and kept. A name that cannot be loaded is
    // ignored silently: the previous reference and state stay.
    void Dateinameexit();
    // Takes the working image, handed over in memory, as the reference, as
    // if it had been loaded from a file; `dateiname` says what it is.
    void setReference(Picture workingImage);
    // While the reference is a working image handed over, `dateiname` tells
    // whether it still is the working image or an earlier one.
    void describeReference(const Bitmap& workingImage);
    // Builds the mask from the reference and the comparison value and shows it.
    void Helpbutclick();
    // Builds it as Helpbutclick does while the dialog is closed (OK without
    // Vorschau): its picture is made and shown only when the dialog opens
    // again, so a removal nobody looked at never holds a 24-bit mask.
    void buildUnseen();
    // Grows the mask by one pixel in all eight directions and shows it.
    void Plusbutclick();

    QString dateiname() const;
    void setDateiname(const QString& name);
    int vergleich() const;
    void setVergleich(int value);
    // The working image's white level, the scale of the comparison value.
    int whiteLevel() const;
    void setWhiteLevel(int whiteLevel);

    // The reference as last loaded, 24 bits per pixel.
    const Bitmap& reference() const { return Orig; }
    // The mask as last built or grown; marked pixels are kMaskColour.
    const Mask& mask() const { return Bmp; }
    // A mask was built or grown since the reference was loaded, so OK need
    // not build it.
    bool vorschau() const { return Vorschau; }
    // How the mask came about, so that the command can be repeated.
    struct MaskOrigin {
        int comparison = 0;               // the value it was built with
        int whiteLevel = kEightBitWhite;  // of the working image, the value's scale
        int presses = 0;                  // of "1 Pixel" since
        // The reference it was built from, and the file that was read from
        // (absolute; empty when the reference was handed over in memory).
        std::shared_ptr<const Bitmap> reference;
        QString file;
        int referenceNumber = 0;  // see referenceNumber()
    };
    // None until a mask is built.
    const std::optional<MaskOrigin>& maskOrigin() const { return origin_; }
    // Counts the references taken, so a caller can tell whether the mask
    // was built from the one it handed over.
    int referenceNumber() const { return referenceNumber_; }
    // What `Image1` shows: the reference as read, or the mask.
    const Picture& shownPicture() const;

    // Shows the text of an error that a button of the dialog ran into; by
    // default a critical message box titled with the application title.
    using ErrorReport = std::function<void(const QString& text)>;
    void setErrorReport(ErrorReport report);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void createControls();
    void createViewCommands(QBoxLayout& row);
    void createFileDialog();
    void runReporting(void (TMaskendaten::*handler)());
    void takeReference(Picture picture);
    void takeMask(Mask mask, int comparison);

    Bitmap Orig;
    Mask Bmp;
    bool Vorschau = false;
    // Bmp is built but `Image1` does not show it yet.
    bool maskUnshown_ = false;
    QString referenceFile_;
    // What `dateiname` says of a reference in memory; no file name.
    QString description_;
    int referenceNumber_ = 0;
    std::optional<MaskOrigin> origin_;

    QGroupBox* GroupBox1 = nullptr;
    QLineEdit* dateiname_ = nullptr;
    QToolButton* openbut = nullptr;
    GrayLevelEdit* vergleich_ = nullptr;
    QPushButton* okbbut = nullptr;
    QPushButton* cancelbut = nullptr;
    QPushButton* helpbut = nullptr;
    QPushButton* plusbut = nullptr;
    PictureView* Image1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    ErrorReport errorReport_;
};

}  // namespace orlenta
