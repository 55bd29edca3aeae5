// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/appicon.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace marqivo::ui {

namespace {
QImage tile(const QString &glyph, const QColor &colour, int size)
{
    // A premultiplied ARGB image filled with transparency keeps the corners outside the rounded
    // square clear.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    p.setPen(Qt::NoPen);
    // The square is inset by one pixel with corners a fifth of its size. The glyph is drawn bold
    // and white at three fifths of the size, centred.
    p.drawRoundedRect(QRectF(1, 1, size - 2, size - 2), size / 5.0, size / 5.0);
    QFont f = p.font();
    f.setPixelSize(size * 3 / 5);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    p.end();
    return image;
}
} // namespace

QImage appIconImage(int size)
{
    return tile(QStringLiteral("成"), QColor(0x2e, 0x6d, 0xb4), size);
}

QIcon appIcon()
{
    QIcon icon;
    // Four sizes are added so that QIcon can pick the one nearest each use.
    for (int s : {16, 32, 64, 128})
        icon.addPixmap(QPixmap::fromImage(appIconImage(s)));
    return icon;
}

QIcon toolbarIcon(const QString &caption)
{
    static const QColor colours[] = {QColor(0x2e, 0x6d, 0xb4), QColor(0x3a, 0x9d, 0x5d),
                                     QColor(0xd9, 0x82, 0x2b), QColor(0x8e, 0x44, 0xad),
                                     QColor(0xc0, 0x39, 0x2b), QColor(0x16, 0xa0, 0x85)};
    // The caption's hash modulo the six colours picks the tile. Captions with the same first
    // character can still get different colours.
    const QColor colour = colours[qHash(caption) % (sizeof colours / sizeof colours[0])];
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(tile(caption.left(1), colour, 32)));
    return icon;
}

} // namespace marqivo::ui
