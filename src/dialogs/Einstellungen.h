#pragma once

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace orlenta {

class GrayLevelEdit;

// The threshold settings: three gray levels and three switches that row
// filling and palette colouring read when they run. Created once, hidden
// when not in use; the values are read from the program INI file when the
// dialog is made and written back every time it closes, however it closes
// (there is no way to discard changes). The window's name,
// "Einstellungsformular", names its geometry section.
//
// The gray levels are shown in the scale of the working image (0 .. its
// white level, setWhiteLevel), and the INI file keeps them as 8-bit levels
// under their old keys, so that older versions of the program read them
// as before. A level set in another scale is kept exactly beside them, as
// "NAME genau" (the level) and "NAME Weisswert" (its white level); these
// are read only while NAME still holds their 8-bit level, so a change an
// older version made wins.
class TEinstellungsformular : public QDialog {
    Q_OBJECT
  public:
    // Reads the settings and restores the geometry. Needs the environment.
    explicit TEinstellungsformular(QWidget* parent = nullptr);
    // Saves the geometry unless FormDestroy already did; a failure is dropped.
    ~TEinstellungsformular() override;

    int grenzwert() const;
    int anstieg() const;
    int differenz() const;
    // "Benutze nur Grenzwert": the Differenz test is dropped.
    bool nurGrenzwert() const;
    bool gesamteZeile() const;
    bool linksRechts() const;

    // The white level of the working image, whose scale the gray levels are
    // shown and clamped in; 255 until a picture is loaded.
    int whiteLevel() const;
    void setWhiteLevel(int whiteLevel);

    // As if typed: no clamp.
    void setGrenzwert(int value);
    void setAnstieg(int value);
    void setDifferenz(int value);
    // As if clicked: the enabled states follow.
    void setNurGrenzwert(bool on);
    void setGesamteZeile(bool on);
    void setLinksRechts(bool on);

    // Writes the settings to the program INI file. Throws UserError when the
    // file cannot be written.
    void Formclose();
    // Saves the dialog's geometry; for the end of the program. A dialog not
    // shown in this run had no place on the screen and leaves the stored one
    // alone (else a place it never had would put it in the screen's corner
    // next time). Throws UserError when the file cannot be written.
    void FormDestroy();

    // Shows the text of an error that closing the dialog ran into; by default
    // a critical message box titled with the application title.
    using ErrorReport = std::function<void(const QString& text)>;
    void setErrorReport(ErrorReport report);

    // Every way of closing passes here: stores, reports a failure, closes anyway.
    void done(int result) override;

    // What the values would do to the picture, below the button; empty for nothing.
    void setPreviewText(const QString& text);
    // The text of the count line for a count.
    static QString countText(int count);
    QString previewText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  signals:
    // A value or switch changed, by the user or a setter.
    void valuesChanged();

  private:
    void createControls();
    void FormCreate();
    void Bitbtn1Click();
    void Gesamte_Zeileclick();
    void Anstiegskriteriumclick();
    void Helligkeitsgrenzwertcheck(GrayLevelEdit& sender);

    GrayLevelEdit* helligkeitsgrenzwert = nullptr;
    GrayLevelEdit* helligkeitsanstieg = nullptr;
    GrayLevelEdit* Helligkeitsdifferenz = nullptr;
    QCheckBox* anstiegskriterium = nullptr;
    QCheckBox* gesamte_zeile = nullptr;
    QCheckBox* linksrechts = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QLabel* vorschau_ = nullptr;
    ErrorReport errorReport_;
    bool geometrySaved_ = false;
    bool shown_ = false;
};

}  // namespace orlenta
