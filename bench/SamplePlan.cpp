/*
 * Builds a list of records from a single random engine, drawing each record's kind first, then its
 * date, title, category and, for some, a memo and an alarm. The draws share one sequence, so
 * adding, dropping or moving one changes what is generated after it.
 */
#include "SamplePlan.h"

#include <QString>

#include <iterator>
#include <random>

std::list<DDayItem> SamplePlan(int count, int thisYear)
{
    static const QString titles[] = {
        QStringLiteral("어머니 생신"),    QStringLiteral("아버지 생신"),
        QStringLiteral("결혼기념일"),     QStringLiteral("할머니 제사"),
        QStringLiteral("첫 만남"),        QStringLiteral("건강검진"),
        QStringLiteral("제주도 여행"),    QStringLiteral("자동차 보험 갱신"),
        QStringLiteral("조카 돌잔치"),    QStringLiteral("동창회"),
        QStringLiteral("아이 입학식"),    QStringLiteral("Project deadline"),
    };
    static const QString types[] = {QStringLiteral("생일"), QStringLiteral("기념일"),
                                    QStringLiteral("제사"), QStringLiteral("일정"),
                                    QStringLiteral("여행"), QStringLiteral("건강")};
    static const QString memos[] = {QStringLiteral("저녁 예약하기"),
                                    QStringLiteral("꽃집에 미리 주문\n케이크는 초콜릿으로"),
                                    QStringLiteral("큰집에서 모임, 오전 10시"),
                                    QStringLiteral("서류: 신분증, 보험증")};
    constexpr int titleCount = int(std::size(titles));
    constexpr int typeCount = int(std::size(types));
    constexpr int memoCount = int(std::size(memos));

    std::mt19937 random(20240808);
    // Both ends are inclusive, and low must not exceed high; the range from 1940 below therefore
    // needs thisYear to be 1940 or later.
    auto pick = [&random](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    std::list<DDayItem> items;
    for (int i = 0; i < count; ++i) {
        DDayItem item;
        // Splits 100 equally likely values into bands: 0-44 yearly solar (45%), 45-69 one-off
        // (25%), 70-99 lunar (30%).
        const int kind = pick(0, 99);
        item.month = quint16(pick(1, 12));
        if (kind < 45) { // yearly solar: birthdays, wedding days
            item.year = quint16(pick(0, 4) == 0 ? 0 : pick(1940, thisYear));
            item.day = quint16(pick(1, 31));
        } else if (kind < 70) { // one-off solar: appointments and trips, past and coming
            item.year = quint16(pick(thisYear - 3, thisYear + 3));
            // Stops at 28 so the day exists in whichever month was drawn.
            item.day = quint16(pick(1, 28));
            item.repeat = false;
        } else { // lunar: elders' birthdays, memorial rites
            item.year = quint16(pick(1930, 2000));
            item.day = quint16(pick(1, 30));
            item.lunar = true;
        }
        // The running number keeps titles distinct although the base texts repeat.
        item.title = titles[pick(0, titleCount - 1)] + QStringLiteral(" %1").arg(i + 1);
        item.type = types[pick(0, typeCount - 1)];
        if (pick(0, 9) < 3)
            item.memo = memos[pick(0, memoCount - 1)];
        if (pick(0, 9) < 2) {
            item.alarm = true;
            // Packed as yyyymmdd: thisYear 2026, month 3, day 31 gives 20270328, the cap at 28
            // keeping it a real date in February too.
            item.alarmDate = (thisYear + 1) * 10000 + item.month * 100 + qMin<int>(item.day, 28);
            // Packed as hhmm in ten-minute steps: draws of 7 and 3 give 730.
            item.alarmTime = pick(0, 23) * 100 + pick(0, 5) * 10;
        }
        items.push_back(item);
    }
    return items;
}
