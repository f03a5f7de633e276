// CRunSelector: the timing panel's run selector, a drop-down of the runs with their start, group and
// name. The closed box is narrower than most of these texts, and a text cut at its end would leave
// the group's name alone, the same for every run of a group ("20:51 Summer Meeting Senior Ka..."):
// where the chosen run's whole text has no room the box shows its short text (start and run name,
// kShortTextRole) instead, and cuts that in the middle only when even it has no room, so that the
// end of the name that tells the runs apart stays in sight. The open list cuts in the middle too.
//
// Threads: the user-interface thread only.
#pragma once

#include <QtWidgets/QComboBox>

class QFontMetrics;

class CRunSelector : public QComboBox {
public:
    // The item's short text (the run's start and name).
    static constexpr int kShortTextRole = Qt::UserRole + 2;

    explicit CRunSelector(QWidget* parent = nullptr);

    // What the closed box shows of an item with the texts `text` and `shortText` in `room` pixels.
    static QString ShownText(const QString& text, const QString& shortText, int room,
                             const QFontMetrics& metrics);
    // What the closed box shows now.
    QString GetShownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The pixels the closed box has for its text.
    int GetTextRoom() const;
};
