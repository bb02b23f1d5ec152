// The floor of the toolkit: a frameless stay-on-top tool window of the panel's size and
// place that paints a gradient and nothing else. With --text it also draws seven rows of
// Korean text in three pixel sizes, like the panel's list: the floor of a window that shows
// Hangul at all (font set-up, a CJK face, shaping).
#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QWidget>

#include <cstring>

namespace {

class BareWindow : public QWidget
{
public:
    explicit BareWindow(bool withText)
        : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
        , withText(withText)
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
        if (!withText)
            return;
        painter.setPen(Qt::white);
        QFont font(QStringLiteral("Noto Sans CJK KR"));
        for (int row = 0; row < 7; ++row) {
            const int top = 25 + row * 44;
            font.setPixelSize(12);
            painter.setFont(font);
            painter.drawText(QRect(10, top, 60, 14), Qt::AlignCenter, QStringLiteral("2027년"));
            painter.drawText(QRect(80, top, 200, 14), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("생일 (%1 일)").arg(row * 17));
            font.setPixelSize(20);
            painter.setFont(font);
            painter.drawText(QRect(10, top + 14, 60, 28), Qt::AlignCenter,
                             QStringLiteral("%1/%2").arg(row + 1).arg(row * 4 + 1));
            font.setPixelSize(16);
            painter.setFont(font);
            painter.drawText(QRect(80, top + 14, 200, 28), Qt::AlignLeft | Qt::AlignVCenter,
                             QStringLiteral("어머니 생신 %1").arg(row + 1));
        }
    }

private:
    bool withText;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    BareWindow window(argc > 1 && std::strcmp(argv[1], "--text") == 0);
    window.show();
    return app.exec();
}
