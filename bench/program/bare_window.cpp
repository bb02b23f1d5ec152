// The floor of the toolkit: a frameless stay-on-top tool window of the panel's size and
// place that paints a gradient and nothing else. With --korean it also draws one line of
// Korean text in the installed Korean face: the least any panel that shows Hangul pays
// (font set-up, a CJK face, shaping), the floor the panel's start is set against.
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool korean)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , korean(korean)
    {
        setGeometry(300, 50, 300, 340);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        QLinearGradient gradient(0, 0, 0, height());
        gradient.setColorAt(0.0, QColor(0x80, 0x80, 0x80));
        gradient.setColorAt(1.0, Qt::black);
        painter.fillRect(rect(), gradient);
        if (!korean)
            return;
        QFont font(QStringLiteral("Noto Sans CJK KR"));
        font.setPixelSize(16);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRect(10, 25, 280, 28), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral("어머니 생신 (12 일)"));
    }

private:
    bool korean;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window(argc > 1 && std::strcmp(argv[1], "--korean") == 0);
    window.show();
    return app.exec();
}
