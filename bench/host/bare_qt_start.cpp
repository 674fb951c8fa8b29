// The start-up benchmark's reference: a bare Qt start. It makes the application object the
// desktop host makes (QApplication, headless on the offscreen platform), draws one phone-sized
// frame at scale 2 with QPainter (a background, a few rounded cards and a line of text in the
// program's face) and ends as kelvrapro --exit-after-first-frame ends, without an orderly
// shutdown. Everything the program does at start beyond this is its own.
#include <QApplication>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QImage frame(750, 1624, QImage::Format_ARGB32_Premultiplied);
    frame.fill(QColor(0x11, 0x22, 0x33));
    {
        QPainter p(&frame);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.scale(2, 2);
        QFont font(QStringLiteral("Inter"));
        font.setPixelSize(15);
        p.setFont(font);
        for (int i = 0; i < 8; ++i) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x22, 0x44, 0x66));
            p.drawRoundedRect(QRectF(16, 100 + i * 80, 343, 68), 10, 10);
            p.setPen(Qt::white);
            p.drawText(QPointF(32, 140 + i * 80), QStringLiteral("Tarifa 18 kn NW"));
        }
    }
    std::printf("bare qt start: frame drawn (%d)\n", static_cast<int>(frame.constBits()[0]));
    std::fflush(stdout);
    std::_Exit(0);
}
