// SPDX-License-Identifier: GPL-3.0-or-later
// DeferredPrinters: the print module loaded on first use.
#include "printing/deferred_printers.h"

#include "store/program_module.h"
#include "ui/bidi_text.h"

#include <stdexcept>
#include <utility>

namespace printing {

// Forwards both Printers calls to an object made by a factory function, which loaded() resolves
// from a module on the first call and then keeps. A load failure reaches the caller as an
// exception from printer_names() but as a returned message from print_lines().
DeferredPrinters::DeferredPrinters(QString module) : m_module(std::move(module)) {}
DeferredPrinters::~DeferredPrinters() = default;

// Static, so it starts kPrintModule even when an instance was given another module name.
void DeferredPrinters::preload() { store::preload_program_module(kPrintModule); }

Printers* DeferredPrinters::loaded(QString& failure) {
    if (m_printers) return m_printers.get();
    try {
        const auto make = reinterpret_cast<MakePrinters>(
            store::resolve_program_module(m_module, kMakePrintersSymbol));
        m_printers.reset(make());
    } catch (const store::ModuleMissing& missing) {
        // m_printers is still null here, which is how both callers notice the failure.
        failure = kPrintModuleMissing + ui::left_to_right(QString::fromStdString(missing.what()));
    }
    return m_printers.get();
}

QStringList DeferredPrinters::printer_names() {
    QString failure;
    Printers* printers = loaded(failure);
    if (!printers) throw std::runtime_error(failure.toStdString());
    return printers->printer_names();
}

std::optional<QString> DeferredPrinters::print_lines(const QString& printer_name,
                                                     const QString& document_name,
                                                     const QStringList& lines) {
    QString failure;
    Printers* printers = loaded(failure);
    if (!printers) return failure;
    return printers->print_lines(printer_name, document_name, lines);
}

}  // namespace printing
