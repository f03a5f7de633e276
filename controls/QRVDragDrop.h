// Item drag and drop between the library's lists and trees. The control where a drag starts
// calls the hooks of the library control under the cursor directly: no window message and no
// notification reaches any parent on a drop. Any other window under the cursor takes no part.
//
// CQRVDragTarget: the three hooks a control under the cursor receives (CQRVListCtrl and
// CQRVTreeCtrl implement them). CQRVDragSession: the running drag of one source control: the
// picture that follows the cursor, and the finding of the control under it.
//
// Ownership: a session belongs to its source control and owns its picture window.
// Threads: the user-interface thread only.
#pragma once

#include <QtCore/QPoint>
#include <QtGui/QFont>
#include <QtGui/QPixmap>

#include <memory>

#include "platform/Types.h"

class QWidget;
class QLabel;

class CQRVDragTarget {
public:
    // The cursor at `screenPoint` is over this control; true when the drop highlight moved.
    virtual BOOL OnDragOver(QWidget* source, QPoint screenPoint) = 0;
    // The cursor has just left this control.
    virtual void OnDragLeave(QWidget* source, QPoint screenPoint) = 0;
    // The drag ended over this control.
    virtual void OnDrop(QWidget* source) = 0;

protected:
    ~CQRVDragTarget() = default;
};

class CQRVDragSession {
public:
    CQRVDragSession();
    ~CQRVDragSession();

    CQRVDragSession(const CQRVDragSession&) = delete;
    CQRVDragSession& operator=(const CQRVDragSession&) = delete;

    // The drag picture: 200 × `height` of blue with `text` on it.
    static QPixmap MakePicture(const QString& text, const QFont& font, int height);

    // Shows `picture` (none when null) at `screenPoint`, 2 pixels left of and 12 above the cursor.
    void Begin(const QPixmap& picture, QPoint screenPoint);
    void Move(QPoint screenPoint);
    void End();
    bool IsRunning() const { return m_running; }

    // The window under `screenPoint` (null for none) and, when it is a library list or tree (or
    // inside one), that control as a target.
    struct CHit {
        QWidget* window = nullptr;
        CQRVDragTarget* target = nullptr;
    };
    static CHit FindAt(QPoint screenPoint);

private:
    std::unique_ptr<QLabel> m_picture;
    bool m_running = false;
};
