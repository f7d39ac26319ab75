// Draws Tavik's PNG artwork: the six menu-bar icons, the keypad picture, the pen
// cursor and the application icon, and the icon in the installed sizes. The PNGs
// it writes are committed (resources/png, resources/icons);
// run it again after changing a drawing:
//   cmake --build build --target tavik_make_artwork
//   build/app/tavik_make_artwork resources/png resources/icons

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cstdio>
#include <functional>

namespace {

QImage Blank(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void Smooth(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
}

// 139: a grey screen on a stand.
QImage FullScreenIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(QColor(70, 74, 80), 3));
    QLinearGradient glass(0, 8, 0, 52);
    glass.setColorAt(0, QColor(196, 200, 206));
    glass.setColorAt(1, QColor(128, 133, 141));
    p.setBrush(glass);
    p.drawRoundedRect(QRectF(14, 6, 72, 46), 4, 4);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawPolygon(QPolygonF({ QPointF(18, 10), QPointF(50, 10), QPointF(30, 48), QPointF(18, 48) }));
    p.setBrush(QColor(70, 74, 80));
    p.drawRect(QRectF(45, 53, 10, 8));
    p.drawRoundedRect(QRectF(32, 60, 36, 6), 3, 3);
    return image;
}

// 140: parallel coloured stripes of one width.
QImage SingleLineIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    const QColor colours[] = { QColor(230, 57, 70), QColor(244, 162, 54), QColor(42, 157, 143), QColor(38, 110, 200) };
    for (int i = 0; i < 4; ++i) {
        p.setPen(QPen(colours[i], 7, Qt::SolidLine, Qt::RoundCap));
        const qreal y = 14 + i * 15;
        p.drawLine(QPointF(14, y + 6), QPointF(86, y - 6));
    }
    return image;
}

// 138: coloured strokes that taper like pressure-width lines.
QImage PressureLineIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    const QColor colours[] = { QColor(214, 40, 90), QColor(250, 140, 30), QColor(50, 140, 220) };
    for (int i = 0; i < 3; ++i) {
        const qreal y = 16 + i * 20;
        QPainterPath stroke;
        stroke.moveTo(10, y + 2);
        stroke.cubicTo(35, y - 9, 60, y + 10, 90, y - 4);
        stroke.cubicTo(60, y + 4, 35, y - 3, 10, y + 2);
        p.setPen(QPen(colours[i], 1));
        p.setBrush(colours[i]);
        // Widen the middle: the filled outline is thick in the centre, fine at the ends.
        QPainterPath wide;
        wide.moveTo(10, y + 2);
        wide.cubicTo(35, y - 14, 60, y + 6, 90, y - 4);
        wide.cubicTo(62, y + 12, 35, y + 6, 10, y + 2);
        p.drawPath(wide);
    }
    return image;
}

// 141: an eraser, tilted, with a trace of rubbed-out line.
QImage ClearIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(QColor(150, 150, 150), 2, Qt::DashLine, Qt::RoundCap));
    p.drawLine(QPointF(10, 64), QPointF(52, 64));
    p.translate(52, 34);
    p.rotate(-35);
    p.setPen(QPen(QColor(60, 60, 70), 2));
    p.setBrush(QColor(236, 96, 110));
    p.drawRoundedRect(QRectF(-10, -14, 44, 28), 4, 4);
    p.setBrush(QColor(90, 150, 230));
    p.drawRoundedRect(QRectF(-34, -14, 26, 28), 4, 4);
    return image;
}

// 143: a door standing open with an arrow leaving through it.
QImage ExitIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    p.setPen(QPen(QColor(80, 60, 40), 3));
    p.setBrush(QColor(245, 236, 220));
    p.drawRect(QRectF(22, 6, 34, 60));
    p.setBrush(QColor(176, 112, 56));
    p.drawPolygon(QPolygonF({ QPointF(22, 6), QPointF(42, 12), QPointF(42, 70), QPointF(22, 66) }));
    p.setBrush(QColor(240, 200, 80));
    p.drawEllipse(QPointF(37, 40), 2.5, 2.5);
    p.setPen(QPen(QColor(30, 150, 70), 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawLine(QPointF(50, 36), QPointF(84, 36));
    p.drawPolyline(QPolygonF({ QPointF(74, 25), QPointF(86, 36), QPointF(74, 47) }));
    return image;
}

// 147: four coloured squares.
QImage AdvanceIcon()
{
    QImage image = Blank(100, 72);
    QPainter p(&image);
    Smooth(p);
    const QColor colours[] = { QColor(242, 80, 34), QColor(127, 186, 0), QColor(0, 164, 239), QColor(255, 185, 0) };
    for (int i = 0; i < 4; ++i) {
        p.setPen(Qt::NoPen);
        p.setBrush(colours[i]);
        p.drawRoundedRect(QRectF(22 + (i % 2) * 30, 6 + (i / 2) * 31, 27, 28), 3, 3);
    }
    return image;
}

// 150: the companion keypad seen from above. Its keys sit where the keypad tool
// lays its highlight squares: the picture is drawn into a 236 x 346 pixel area
// whose top-left corner is at (44, 11) of the tool's client area, so a client
// rectangle maps into the 250 x 380 picture by these two scales.
QRectF KeyInPicture(int left, int top, int right, int bottom)
{
    constexpr qreal originX = 44, originY = 11, scaleX = 250.0 / 236, scaleY = 380.0 / 346;
    return QRectF(QPointF((left - originX) * scaleX, (top - originY) * scaleY),
        QPointF((right - originX) * scaleX, (bottom - originY) * scaleY));
}

QImage KeypadPicture()
{
    QImage image = Blank(250, 380);
    QPainter p(&image);
    Smooth(p);
    QLinearGradient body(0, 0, 250, 380);
    body.setColorAt(0, QColor(72, 76, 84));
    body.setColorAt(1, QColor(38, 40, 46));
    p.setPen(QPen(QColor(20, 20, 24), 3));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(4, 4, 242, 372), 28, 28);

    // The wheel, top left.
    const QPointF wheelCentre(62, 92);
    QRadialGradient ring(wheelCentre, 46);
    ring.setColorAt(0.0, QColor(150, 156, 166));
    ring.setColorAt(0.7, QColor(110, 116, 126));
    ring.setColorAt(1.0, QColor(60, 64, 72));
    p.setPen(QPen(QColor(25, 25, 30), 2));
    p.setBrush(ring);
    p.drawEllipse(wheelCentre, 44, 44);
    p.setBrush(QColor(52, 55, 62));
    p.drawEllipse(wheelCentre, 22, 22);
    p.setPen(QPen(QColor(200, 204, 210), 2, Qt::SolidLine, Qt::RoundCap));
    for (int i = 0; i < 12; ++i) {
        p.save();
        p.translate(wheelCentre);
        p.rotate(i * 30);
        p.drawLine(QPointF(0, -38), QPointF(0, -30));
        p.restore();
    }

    auto key = [&](const QRectF& r, const QColor& top) {
        QLinearGradient face(r.topLeft(), r.bottomLeft());
        face.setColorAt(0, top.lighter(125));
        face.setColorAt(1, top);
        p.setPen(QPen(QColor(15, 15, 18), 2));
        p.setBrush(face);
        p.drawRoundedRect(r, 5, 5);
    };
    // The small key above the grid, then the three rows (the middle row's centre key is taller).
    key(KeyInPicture(151, 99, 172, 122), QColor(200, 70, 60));
    const int xs[] = { 95, 148, 201 };
    for (int x : xs)
        key(KeyInPicture(x, 175, x + 32, 207), QColor(96, 100, 110));
    key(KeyInPicture(95, 227, 127, 257), QColor(96, 100, 110));
    key(KeyInPicture(148, 225, 180, 257), QColor(96, 100, 110));
    key(KeyInPicture(201, 227, 233, 257), QColor(96, 100, 110));
    for (int x : xs)
        key(KeyInPicture(x, 275, x + 32, 307), QColor(96, 100, 110));

    // A status light and a cable notch.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 200, 120));
    p.drawEllipse(QPointF(200, 40), 5, 5);
    p.setBrush(QColor(20, 20, 24));
    p.drawRoundedRect(QRectF(105, 4, 40, 8), 3, 3);
    return image;
}

// The canvas cursor: a pen whose tip is the hot spot at (0, 0).
QImage PenCursor()
{
    QImage image = Blank(32, 32);
    QPainter p(&image);
    Smooth(p);
    p.rotate(-45); // the pen's axis runs from the top-left corner down to the right
    p.setPen(QPen(Qt::black, 1.2));
    p.setBrush(Qt::white);
    QPainterPath pen;
    pen.moveTo(0, 0);
    pen.lineTo(4, 9);
    pen.lineTo(4, 36);
    pen.lineTo(-4, 36);
    pen.lineTo(-4, 9);
    pen.closeSubpath();
    p.drawPath(pen);
    p.setBrush(Qt::black);
    p.drawPolygon(QPolygonF({ QPointF(0, 0), QPointF(1.8, 4), QPointF(-1.8, 4) }));
    p.setBrush(QColor(40, 110, 220));
    p.drawRect(QRectF(-4, 26, 8, 10));
    return image;
}

// The application icon: a tablet with a pen stroke and a pen, 128 x 128 (drawn
// on a 256 grid). Kept small: the window system rescales it on every show.
// The application icon, drawn on a 256-unit square scaled to size pixels
// (tavik.svg beside the hicolor sizes is the same drawing).
QImage AppIcon(int size = 128)
{
    QImage image = Blank(size, size);
    QPainter p(&image);
    Smooth(p);
    p.scale(size / 256.0, size / 256.0);
    QLinearGradient body(0, 40, 0, 220);
    body.setColorAt(0, QColor(58, 62, 72));
    body.setColorAt(1, QColor(26, 28, 34));
    p.setPen(Qt::NoPen);
    p.setBrush(body);
    p.drawRoundedRect(QRectF(12, 40, 232, 176), 26, 26);
    p.setBrush(QColor(236, 240, 246));
    p.drawRoundedRect(QRectF(54, 60, 172, 136), 10, 10);
    p.setBrush(QColor(90, 96, 108));
    for (int i = 0; i < 4; ++i)
        p.drawRoundedRect(QRectF(24, 66 + i * 32, 20, 24), 5, 5);
    QPainterPath stroke;
    stroke.moveTo(74, 170);
    stroke.cubicTo(110, 90, 140, 200, 196, 96);
    p.setPen(QPen(QColor(230, 40, 60), 9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawPath(stroke);
    p.translate(196, 96);
    p.rotate(-140);
    p.setPen(QPen(QColor(20, 20, 24), 3));
    p.setBrush(QColor(250, 250, 250));
    QPainterPath pen;
    pen.moveTo(0, 0);
    pen.lineTo(9, 22);
    pen.lineTo(9, 110);
    pen.lineTo(-9, 110);
    pen.lineTo(-9, 22);
    pen.closeSubpath();
    p.drawPath(pen);
    p.setBrush(QColor(40, 110, 220));
    p.drawRect(QRectF(-9, 80, 18, 30));
    return image;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIR [ICON_DIR]\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    const std::pair<const char*, std::function<QImage()>> images[] = {
        { "138.png", PressureLineIcon },
        { "139.png", FullScreenIcon },
        { "140.png", SingleLineIcon },
        { "141.png", ClearIcon },
        { "143.png", ExitIcon },
        { "147.png", AdvanceIcon },
        { "150.png", KeypadPicture },
        { "pen-cursor.png", PenCursor },
        { "app-icon.png", [] { return AppIcon(); } },
    };
    int failures = 0;
    const auto save = [&](const QImage& image, const QString& path) {
        if (!image.save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    };
    for (const auto& [name, draw] : images)
        save(draw(), out.filePath(QString::fromLatin1(name)));
    // The installed application icon in the desktop's usual sizes:
    // ICON_DIR/<n>x<n>/tavik.png.
    if (argc == 3) {
        const QDir icons(QString::fromLocal8Bit(argv[2]));
        for (int size : { 16, 24, 32, 48, 64, 128, 256 }) {
            const QString dir = QStringLiteral("%1x%1").arg(size);
            icons.mkpath(dir);
            save(AppIcon(size), icons.filePath(dir + QStringLiteral("/tavik.png")));
        }
    }
    return failures == 0 ? 0 : 1;
}
