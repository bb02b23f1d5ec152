// The panel as a screen reader reads it: a window, described by the category it shows, whose
// drawn caption buttons are buttons ("새 기념일", "설정", "분류 필터", "닫기") and a toggle
// ("항상 위") that say what they do and their keys, before the list and the settings page.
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
    // The interface of caption button `id` of `panel`; null for no such button.
    static QAccessibleInterface* PartOf(CDDayWnd* panel, int id);

    QString text(QAccessible::Text type) const override;
    int PartCount() const override { return int(BUTTONS.size()); }
    QString PartName(int part) const override;
    QRect PartRect(int part) const override;
    QAccessible::State PartState(int part) const override;
    void PressPart(int part) override;
    QString PartDescription(int part) const override;
    QStringList PartKeyBindings(int part) const override;
    QAccessible::Role PartRole(int part) const override;

private:
    // The caption buttons from left to right.
    static const std::array<int, 5> BUTTONS;

    CDDayWnd* Panel() const;
};
