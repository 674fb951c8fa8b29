// Drawing a full phone screen (375 x 812 points at scale 2) of 200 cards, each with rounded
// corners, a shadow and a label, through the program's view tree (Window::render, the path of a
// screen's first frame on the desktop and headless hosts): the first frame (text drawn into the
// kept contents), every later full frame (contents kept), and the frame after one card moved
// (dirty region only). The first frame has a reference beside it (the speed guard's "first frame
// / bare QPainter", by wall time, since the views' drawing may use threads): the same cards drawn
// by plain QPainter calls on one thread into an image made ahead, with nothing else.

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStaticText>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/graphics/engine.h"
#include "platform/ui/label.h"
#include "platform/ui/view.h"
#include "platform/ui/window.h"

namespace kelvra {
namespace {

std::shared_ptr<Window> screenOf200Cards(bool shadowPaths) {
    auto window = std::make_shared<Window>(Rect(0, 0, 375, 812));
    window->setBackgroundColor(Color::fromHex(0xEEF2F6));
    const int columns = 5;
    const double w = 375.0 / columns, h = 812.0 / 40;
    for (int i = 0; i < 200; ++i) {
        auto card = View::create(Rect((i % columns) * w + 3, (i / columns) * h + 2, w - 6, h - 5));
        card->setBackgroundColor(Color::whiteColor());
        card->layer().setCornerRadius(6);
        card->layer().setShadowOpacity(0.3);
        card->layer().setShadowRadius(3);
        card->layer().setShadowOffset(Size(0, 1));
        if (shadowPaths) card->layer().setShadowPath(Path::roundedRect(card->bounds(), 6));
        auto label = View::create<Label>();
        label->setFont(Font::systemFont(9, FontWeight::Medium));
        label->setText(std::to_string(10 + i % 30) + " kn NW");
        label->setFrame(card->bounds().insetBy(4, 2));
        card->addSubview(label);
        window->addSubview(card);
    }
    return window;
}

void BM_FirstFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    for (auto _ : state) {
        state.PauseTiming();
        auto window = screenOf200Cards(state.range(0) != 0);
        ImageContext canvas(Size(375, 812), true, 2);
        state.ResumeTiming();
        window->render(canvas.context());
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FirstFrame)->Arg(0)->Arg(1)->ArgName("shadowPath")->UseRealTime()->Unit(benchmark::kMillisecond);

// The first frame's reference: what the 200 cards show, drawn by QPainter on one thread straight
// into one image at scale 2 made once ahead (the views' canvas reuses its pixels too), with
// nothing allocated while drawing: the background, each card's shadow (one blurred image made
// ahead, as the views keep one per shape), its rounded white fill and its label's text (laid out
// ahead, as the views keep laid-out text) in the same face and size.
void BM_FirstFrameBareQPainter(benchmark::State& state) {
    graphics::ensureInitialized();
    const double scale = 2;
    const int columns = 5;
    const double w = 375.0 / columns, h = 812.0 / 40;
    const QRectF card(0, 0, w - 6, h - 5);
    const double reach = 1.5 * 3 + 1;

    // The shadow: the card's shape at 30 % black, blurred by scaling down and up (smooth).
    const QRectF shadowRect = card.adjusted(-reach, -reach, reach, reach);
    QImage shadow(int(shadowRect.width() * scale), int(shadowRect.height() * scale), QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter p(&shadow);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(reach, reach);
        QPainterPath shape;
        shape.addRoundedRect(card, 6, 6);
        p.fillPath(shape, QColor(0, 0, 0, 77));
    }
    shadow = shadow.scaled(shadow.width() / 4, shadow.height() / 4, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .scaled(shadow.width(), shadow.height(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QFont font(QStringLiteral("Inter"));
    font.setWeight(QFont::Medium);
    font.setPixelSize(9);
    std::vector<QStaticText> texts;
    for (int i = 0; i < 30; ++i) {
        texts.emplace_back(QString::fromStdString(std::to_string(10 + i) + " kn NW"));
        texts.back().setTextFormat(Qt::PlainText);
        texts.back().prepare(QTransform::fromScale(scale, scale), font);
    }
    const double textTop = (card.height() - texts.front().size().height()) / 2;

    QImage image(int(375 * scale), int(812 * scale), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(QColor(0xEE, 0xF2, 0xF6));
        QPainter p(&image);
        // In points on a painter scaled to pixels, with the hints the views draw with (an image
        // placed between pixels is sampled, not moved).
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.setFont(font);
        for (int i = 0; i < 200; ++i) {
            const QPointF at((i % columns) * w + 3, (i / columns) * h + 2);
            p.setTransform(QTransform::fromScale(scale, scale).translate(at.x(), at.y()));
            p.drawImage(shadowRect.translated(0, 1), shadow);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawRoundedRect(card, 6, 6);
            p.setPen(Qt::black);
            p.drawStaticText(QPointF(4, textTop), texts[i % 30]);
        }
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_FirstFrameBareQPainter)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_FullFrame(benchmark::State& state) {
    graphics::ensureInitialized();
    auto window = screenOf200Cards(state.range(0) != 0);
    ImageContext canvas(Size(375, 812), true, 2);
    window->render(canvas.context());
    for (auto _ : state) {
        window->render(canvas.context());
        benchmark::DoNotOptimize(window.get());
    }
}
BENCHMARK(BM_FullFrame)->Arg(0)->Arg(1)->ArgName("shadowPath")->Unit(benchmark::kMillisecond);

void BM_DirtyFrameAfterOneCardMoved(benchmark::State& state) {
    graphics::ensureInitialized();
    auto window = screenOf200Cards(state.range(0) != 0);
    ImageContext canvas(Size(375, 812), true, 2);
    window->render(canvas.context());
    View& card = *window->subviews()[100];
    double dx = 1;
    for (auto _ : state) {
        card.setCenter(card.center() + Point(dx, 0));
        dx = -dx;
        window->renderDirty(canvas.context());
    }
}
BENCHMARK(BM_DirtyFrameAfterOneCardMoved)->Arg(0)->Arg(1)->ArgName("shadowPath")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kelvra
