#pragma once

#include <formula/TessalineExport.h>

namespace tessaline {

class FormulaCarrier;

// What a formula carrier tells the text view showing it after its formula changed: lay the
// carrier's character out again and, when edited, mark the window edited. The carrier holds
// its observer without owning it; an observer that goes away first clears itself from its
// carriers (setObserver with nil).
class TESSALINE_EXPORT FormulaRelayoutProtocol
{
public:
    virtual ~FormulaRelayoutProtocol();
    virtual void relayoutFormulaEdited(FormulaCarrier *carrier, bool edited) = 0;
};

} // namespace tessaline
