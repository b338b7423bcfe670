/*
 * Turns a caught exception into its user message by rethrowing it; Exception and bad_alloc are
 * caught before the generic std::exception text.
 */
#include "Exceptions.h"

#include <new>

QString ExceptionMessage(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const Exception& ex) {
        return ex.Message();
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Zu wenig Arbeitsspeicher.");
    } catch (const std::exception& ex) {
        return QString::fromUtf8(ex.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler.");
    }
}
