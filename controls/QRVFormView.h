// CQRVFormView: the base of the views laid out like dialogs (the result, passing and lap-chart
// views of the timing window). It gives them the shared look's background, painted in one step,
// transparent labels and check boxes, disabled edits in the button face colour, and translates
// the language keys written as its children's texts by the rule of CQRVDialog ("lgLabel_Name:"
// shows the translation followed by ":"; a text that does not start with "lg" stays).
//
// Life of a view: construct it with its template id and build its controls; the derived view
// calls Initialize(look) once from its own initialisation; OnInitialUpdate runs just before the
// view first shows and marks it with its template id (CQRVDialog::kTemplateIdProperty) for the
// context help. Without a look the background is the default one of the widget's palette.
//
// Ownership: the look is not owned and must outlive the view. Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QWidget>

#include "controls/QRVColor.h"

class CPackage;
class CQRVInterface;

class CQRVFormView : public QWidget {
    Q_OBJECT

public:
    CQRVFormView(DWORD templateId, QWidget* parent = nullptr);
    ~CQRVFormView() override;

    void Initialize(CQRVInterface* look);
    void SetBGColor(COLORREF colour);
    virtual void OnInitialUpdate();

    DWORD GetTemplateID() const { return m_templateId; }
    CQRVInterface* GetInterface() const { return m_look; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    COLORREF GetTextColor() const { return m_textColor; }

    // The colours a child shows over the view: labels, check boxes and group boxes without a
    // background of their own; edits, when disabled, in the button face colour.
    static void ApplyControlColours(QWidget* child);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CQRVInterface* m_look = nullptr;
    DWORD m_templateId;
    COLORREF m_backgroundColor;
    COLORREF m_textColor;
    bool m_initialUpdateDone = false;
};
