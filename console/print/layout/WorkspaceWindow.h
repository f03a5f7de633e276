// CWorkspaceWindow: what the template document asks of the window that shows it, beyond what its
// objects ask (CDrawObjectServices): a repaint of the whole window, the modified mark, emptying
// the selection before pages and objects go, the document's name as the window title, and the
// printer factors before the document draws on a printer. The template editor window implements
// it; a document without a window (none given) asks nothing.
//
// Ownership: the window outlives the document it lends itself to. Threads: the user-interface
// thread.
#pragma once

#include "console/print/layout/DrawObjectServices.h"

class QPaintDevice;
class QString;

class CWorkspaceWindow : public CDrawObjectServices {
public:
    ~CWorkspaceWindow() override = default;

    virtual void RepaintWindow() = 0;
    virtual bool IsDocumentModified() const = 0;
    virtual void SetDocumentModified(bool modified) = 0;
    // Drops every object from the selection; called before the objects it may hold are deleted.
    virtual void RemoveAllSelItems() = 0;
    virtual void SetDocumentTitle(const QString& title) = 0;
    // The printer factors: the printer's printable pixels over the paper's layout units.
    virtual void SetPrintScale(const QPaintDevice& printer) = 0;
};
