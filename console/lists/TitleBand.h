// The white band across the top of the lists' laid-out dialogs (copying competitors, the
// translations): the title over its subtitle, both drawn over the band.
//
// Threads: the user-interface thread.
#pragma once

#include <QtWidgets/QFrame>
#include <QtWidgets/QVBoxLayout>

#include "controls/DialogForm.h"
#include "controls/QRVStatic.h"

namespace listband {

struct STitleBand {
    QFrame* band = nullptr;  // for the dialog's layout
    CQRVStatic* title = nullptr;
    CQRVStatic* subtitle = nullptr;
};

// The band of `dialog`, 52 pixels high; the texts are language keys that the dialog's look
// translates, the ids the labels' object names.
inline STitleBand MakeTitleBand(QWidget* dialog, int titleId, const char* titleKey, int subtitleId,
                                const char* subtitleKey) {
    STitleBand made;
    made.band = dialogform::MakeHeaderBand(dialog);
    made.band->setFixedHeight(52);
    made.title = new CQRVStatic(made.band);
    made.title->setObjectName(QString::number(titleId));
    made.title->setText(QString::fromLatin1(titleKey));
    made.subtitle = new CQRVStatic(made.band);
    made.subtitle->setObjectName(QString::number(subtitleId));
    made.subtitle->setText(QString::fromLatin1(subtitleKey));
    auto* layout = new QVBoxLayout(made.band);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(4);
    for (CQRVStatic* label : {made.title, made.subtitle}) {
        dialogform::DrawOverBand(label);
        layout->addWidget(label);
    }
    return made;
}

}  // namespace listband
