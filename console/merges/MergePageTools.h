// Small helpers the merge wizard's pages share: translated texts, two-part list entries and
// placing a control with its template id.
#pragma once

#include <QtCore/QRect>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtWidgets/QWidget>

#include "common/ProgramContext.h"
#include "controls/DialogForm.h"
#include "controls/TextCodec.h"

namespace mergepage {

using dialogform::Tr;

// The two-part lists cut the lead one character before the line feed, which the texts carry
// without a carriage return.
inline QString ItemText(const char* key) {
    QString text = Tr(key);
    const qsizetype feed = text.indexOf(QLatin1Char('\n'));
    if (feed >= 0 && (feed == 0 || text.at(feed - 1) != QLatin1Char('\r')))
        text.insert(feed, QLatin1Char('\r'));
    return text;
}

// The control at its place, carrying its control id for the help.
inline constexpr dialogform::SPlacer Place{dialogform::kIdAsControlId};

}  // namespace mergepage
