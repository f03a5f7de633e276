// Small helpers the import wizard's windows share: placing a control by its template rectangle,
// translated texts, the bold font.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/TextCodec.h"

namespace importwizard {

// The control at the template rectangle (dialog units), carrying its control id for the help.
inline constexpr dialogform::SPlacer Place{dialogform::kIdAsControlId, dialogform::SPlacer::kDialogUnits};

using dialogform::Tr;

inline void MakeBold(QWidget* widget, CQRVInterface* look) {
    QFont bold = widget->font();
    bold.setWeight(QFont::Bold);
    if (look != nullptr)
        bold = look->GetBoldFont().GetFont();
    widget->setFont(bold);
}

}  // namespace importwizard
