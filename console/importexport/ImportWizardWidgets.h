// Small helpers the import wizard's windows share: placing a control by its template rectangle,
// translated texts, the bold font, what a preview cell whose file text cannot be stored says.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtGui/QFont>
#include <QtWidgets/QWidget>

#include "common/ProgramContext.h"
#include "console/importexport/model/ImportCompetitor.h"
#include "controls/DialogForm.h"
#include "controls/QRVFont.h"
#include "controls/QRVInterface.h"
#include "controls/StorableTexts.h"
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

// The tooltip of a preview cell whose text in the file held letters the code page cannot store:
// that text, and the letters with what is imported for each.
inline QString ChangeHint(const SImportCellChange& change) {
    return Tr("lgHint_Import_Text_In_File") + QStringLiteral(" ") + QString::fromStdU32String(change.text) +
           QStringLiteral("\n") + UnstorableLettersHint(change.letters);
}

}  // namespace importwizard
