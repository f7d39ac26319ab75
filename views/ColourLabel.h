#pragma once
// A static text label whose fill and text colour are chosen by its owner at every paint.

#include <QColor>
#include <QLabel>
#include <functional>
#include <optional>

namespace tavik {

struct LabelColours {
    std::optional<QColor> fill; // none: transparent, the parent's painting shows through
    QColor text = Qt::black;
};

class ColourLabel : public QLabel {
public:
    using ColourRule = std::function<LabelColours()>;

    ColourLabel(const QString& text, QWidget* parent, ColourRule rule);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ColourRule rule_;
};

} // namespace tavik
