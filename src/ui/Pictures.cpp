#include "ui/Pictures.h"

#include "surface/PictureSurface.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>

namespace Pictures {

QImage markPositionExample()
{
    QImage image(182, 55, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    const int centres[] = {32, 96, 160};
    for (int i = 0; i < 3; ++i) {
        const QPointF c(centres[i] - 4, 27.5);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(160, 160, 160));
        p.drawEllipse(c, 22, 22);
        p.setPen(QPen(Qt::blue, 2));
        p.drawLine(c + QPointF(-19, 12), c + QPointF(19, -12));
        p.setPen(Qt::red);
        const QString digit = QString::number(i + 1);
        const QRectF box(0, 0, 10, 14);
        const QPointF corner = i == 0 ? c - QPointF(10, 14) : i == 1 ? c - QPointF(5, 7) : c;
        p.drawText(box.translated(corner), Qt::AlignCenter, digit);
    }
    return image;
}

QIcon programIcon()
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 64.0, size / 64.0);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x2b, 0x34, 0x40));
        p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
        p.setBrush(QColor(0x9a, 0xa7, 0xb4));
        p.drawEllipse(QPointF(22, 24), 11, 11);
        p.setBrush(QColor(0xc4, 0xcd, 0xd6));
        p.drawEllipse(QPointF(42, 40), 14, 14);
        p.setBrush(QColor(0x7d, 0x8a, 0x97));
        p.drawEllipse(QPointF(44, 16), 6, 6);
        p.setPen(QPen(QColor(0x3b, 0x82, 0xf6), 3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(30, 52), QPointF(54, 28));
        p.setPen(QPen(QColor(0xef, 0x44, 0x44), 3));
        p.drawLine(QPointF(10, 56), QPointF(26, 56));
        p.end();
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

QImage colorSwatch(qint32 value)
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(surface::colorFromValue(value));
    return image;
}

QImage aboutPortrait()
{
    QImage image(74, 111, QImage::Format_RGB32);
    image.fill(QColor(40, 44, 52));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRandomGenerator random(1208);
    for (int i = 0; i < 26; ++i) {
        const double r = 3 + random.bounded(7.0);
        const QPointF c(random.bounded(74.0), random.bounded(96.0));
        const int grey = 120 + random.bounded(100);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(grey, grey, grey));
        p.drawEllipse(c, r, r);
    }
    p.fillRect(QRectF(6, 100, 30, 4), Qt::white); // a scale bar
    p.setPen(QPen(QColor(59, 130, 246), 2));
    p.drawLine(QPointF(40, 60), QPointF(62, 40));
    return image;
}

QImage aboutBanner()
{
    QImage image(164, 55, QImage::Format_RGB32);
    QLinearGradient gradient(0, 0, 164, 0);
    gradient.setColorAt(0, QColor(43, 52, 64));
    gradient.setColorAt(1, QColor(70, 90, 120));
    QPainter p(&image);
    p.fillRect(image.rect(), gradient);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(26);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, 164, 40), Qt::AlignCenter, QStringLiteral("Pellisk"));
    font.setPixelSize(11);
    font.setBold(false);
    p.setFont(font);
    p.setPen(QColor(200, 210, 220));
    p.drawText(QRect(0, 36, 164, 16), Qt::AlignCenter, QStringLiteral("particle sizes"));
    return image;
}

} // namespace Pictures
