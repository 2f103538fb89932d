// SPDX-License-Identifier: GPL-3.0-or-later
// The reads behind the invoice list: pages of the list by position or by id, the invoice-number
// lookups that answer from the indexes, and the long walks a worker runs over the whole list.
#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

namespace records {

// One invoice of the list, as stored, with its creator's username.
struct ListedInvoice {
    qint64 id = 0;
    QString invoice_number;
    QVariant customer_name;
    QVariant customer_phone;
    QVariant total_amount;
    QString creator;
    QVariant created_date;
};

// Where a page of the list continues: after this invoice in the list's order (newest first;
// among invoices of the same second, the later id first).
struct ListPosition {
    QVariant created_date;
    qint64 id = 0;
};

// Up to `limit` invoices of the list after `after` (from the newest when nothing): every one, or
// those whose number, customer name or phone contains `search` by the database's LIKE (the text
// is bound, with "%" before and after), and for a number typed without its till code (see
// till_coded_prefixes) also those whose number holds it with a till code of one or two
// characters after the prefix. An invoice whose creator row is gone is not listed. The cost does
// not grow with the invoices before `after`. Throws SqlError.
QList<ListedInvoice> read_list_page(const QSqlDatabase& db, const std::optional<QString>& search,
                                    const std::optional<ListPosition>& after, int limit);

// The listed invoices of the given ids, in the order of `ids`; an id that is gone is left out.
// Throws SqlError.
QList<ListedInvoice> read_invoices_by_id(const QSqlDatabase& db, const QList<qint64>& ids);

// The beginnings of an invoice number a typed search may be the start of, looked up on the
// unique index: the text as typed and in ASCII capitals and small letters (LIKE ignores their
// case), and the quick invoice's number for a standard one. Nothing when the text holds LIKE's
// wildcards, whose matches no range can hold.
QStringList number_prefixes(const QString& search);

// For a number typed without a till code, or its beginning ("INV-14040801", "qinv-14040801-15":
// the prefix, then at least three digits of the date, so no till code), the beginnings of the
// same number from every till, 1 to 99: "INV-1-14040801", "QINV-1-14040801", ... (a standard
// number also as a quick one, as its search finds both). Nothing for any other text.
QStringList till_coded_prefixes(const QString& search);

// The invoices whose number begins with one of number_prefixes() or till_coded_prefixes() or,
// for six digits, ends with them (the time part of the program's numbers, with or without a till
// code), newest first: every one of them matches the search. Answered from the indexes alone;
// nothing when there are more than `most`, which makes the text no invoice number. Throws
// SqlError.
QList<ListedInvoice> read_number_matches(const QSqlDatabase& db, const QString& search, int most);

// Walks the whole list in its order (same join, same order as read_list_page) and calls
// `progress` now and then with the position of every `page_rows`-th invoice found since the last
// call and the count so far; returns the count. For a worker. Throws SqlError, also when the walk
// is interrupted.
qint64 walk_list_positions(
    const QSqlDatabase& db, int page_rows,
    const std::function<void(const QList<ListPosition>& positions, qint64 counted)>& progress);

// Reads every match of the search in the list's order and hands them to `deliver` in growing
// bunches, the first as soon as a screenful is found; returns the number of matches. For a
// worker. Throws SqlError, also when interrupted.
qint64 stream_search(const QSqlDatabase& db, const QString& search, int first_bunch,
                     const std::function<void(const QList<ListedInvoice>& bunch)>& deliver);

}  // namespace records
