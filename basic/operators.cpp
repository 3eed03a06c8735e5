/*
 * Turns the refusal code that an operator returns into a thrown error with a translated message,
 * so the operators themselves never throw for a refused computation.
 */
#include "basic/operators.h"

#include <stdexcept>
#include <string>

#include "basic/errors.h"
#include "common/format.h"
#include "common/i18n.h"

namespace vornix {

void raise_refusal(Refusal refusal) {
    switch (refusal) {
        case Refusal::DivisionByZero:
            throw ZeroDivisionError(_("Division by zero."));
        // 0 ^ -1 amounts to 1 / 0, so it shares the error type of a division by zero and differs
        // only in its text.
        case Refusal::ZeroToNegativePower:
            throw ZeroDivisionError(_("0.0 cannot be raised to a negative power"));
        case Refusal::NegativeToFraction:
            throw ValueError(_("A negative number cannot be raised to a fractional power."));
        case Refusal::PowerOutOfRange:
            throw OverflowError(_("Numerical result out of range."));
        case Refusal::DomainError:
            throw ValueError(_("math domain error"));
        case Refusal::RangeError:
            throw OverflowError(_("math range error"));
        case Refusal::InfinityToWhole:
            throw OverflowError(_("cannot convert float infinity to integer"));
        case Refusal::NotANumberToWhole:
            throw ValueError(_("cannot convert float NaN to integer"));
        case Refusal::NegativeRoot:
            throw ValueError(_("The argument for SQR cannot be negative."));
        // The limit is filled in after translation, so the message follows MAX_TEXT_LENGTH.
        case Refusal::TextTooLong:
            throw MemoryError(format_message(_("The text is too long: a text holds at most %s characters."),
                                             {std::to_string(InterpreterCore::MAX_TEXT_LENGTH)}));
        case Refusal::None:
            break;
    }
    // None ends here, as would a value without a case: a [[noreturn]] function must not return.
    throw std::logic_error("raise_refusal without a refusal");
}

}  // namespace vornix
