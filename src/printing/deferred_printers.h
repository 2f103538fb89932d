// SPDX-License-Identifier: GPL-3.0-or-later
// The workstation's printers reached through the print module, loaded on the first call.
#pragma once

#include "printing/printers.h"

#include <memory>

namespace printing {

// The name of the module holding QtPrinters and the print system, and its one factory:
// `extern "C" printing::Printers* cafe_make_printers()`, a new QtPrinters owned by the caller.
inline const QString kPrintModule = QStringLiteral("cafe_print");
inline constexpr char kMakePrintersSymbol[] = "cafe_make_printers";
using MakePrinters = Printers* (*)();

// The lead of the message shown when the print module cannot be loaded; the loader's reason
// follows it.
inline const QString kPrintModuleMissing = QStringLiteral("بخش چاپ برنامه بارگیری نشد: ");

// Qt PrintSupport and CUPS are loaded only when the program first lists printers or prints, so
// that the login window does not wait for them. A module that cannot be loaded makes the
// listing throw and the printing return kPrintModuleMissing with the reason; the next call
// tries again.
class DeferredPrinters final : public Printers {
  public:
    // `module` names the module to load; the program's own print module unless a test names
    // another.
    explicit DeferredPrinters(QString module = kPrintModule);
    ~DeferredPrinters() override;
    QStringList printer_names() override;
    std::optional<QString> print_lines(const QString& printer_name, const QString& document_name,
                                       const QStringList& lines) override;

    // Starts loading the module on a worker (once the first window is shown).
    static void preload();

  private:
    // The loaded printers, or the reason they could not be loaded.
    Printers* loaded(QString& failure);
    QString m_module;
    std::unique_ptr<Printers> m_printers;
};

}  // namespace printing
