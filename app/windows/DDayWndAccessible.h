// The panel as a screen reader reads it: a window whose drawn caption buttons are buttons
// with names ("새 기념일", "설정", "분류 필터", "항상 위", "닫기") that can be pressed, before
// the list and the settings page.
#pragma once

#include "DrawnPartsAccessible.h"

#include <array>

class CDDayWnd;

class CDDayWndAccessible : public CDrawnPartsAccessible
{
public:
    explicit CDDayWndAccessible(CDDayWnd* panel);

    // Makes every CDDayWnd answer with this interface; once per process is enough.
    static void Install();

    int PartCount() const override { return int(BUTTONS.size()); }
    QString PartName(int part) const override;
    QRect PartRect(int part) const override;
    QAccessible::State PartState(int part) const override;
    void PressPart(int part) override;

private:
    // The caption buttons from left to right.
    static const std::array<int, 5> BUTTONS;

    CDDayWnd* Panel() const;
};
