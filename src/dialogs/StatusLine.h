#pragma once

#include <QLabel>

namespace orlenta {

// The status line: one text, shown whole where it fits, else cut after the
// last whole word that fits, with "…"; the whole text stays in the tooltip.
class StatusLine : public QLabel {
    Q_OBJECT
  public:
    explicit StatusLine(QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return fullText_; }

    QSize minimumSizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void showFitting();

    QString fullText_;
};

// The longest start of text up to a word's end that fits into width with
// "…" after it; the text itself when it fits. A first word too long on its
// own is cut where it must be.
QString cutAtWord(const QString& text, const QFontMetrics& metrics, int width);

}  // namespace orlenta
