/*
 * Asks for a save path, from the OnExecute hook when one is set and otherwise from Qt's file
 * dialog, which gets the filter rewritten in Qt's syntax.
 */
#include "vcl/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QStringList>

namespace vcl {

std::function<bool(TSaveDialog&)> TSaveDialog::OnExecute;

namespace {

// "a|*.xls|b|*.txt" to Qt's "a (*.xls);;b (*.txt)".
QString QtFilter(const std::string& filter) {
    QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
    QStringList out;
    // Takes two parts at a time, so a last description without a pattern is dropped:
    // "a|*.xls;*.csv|b" becomes "a (*.xls *.csv)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") +
                   QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' ')) + QStringLiteral(")");
    return out.join(QStringLiteral(";;"));
}

} // namespace

bool TSaveDialog::Execute() {
    if (OnExecute) return OnExecute(*this);
    QString chosen = QFileDialog::getSaveFileName(QApplication::activeWindow(), QString::fromStdString(Title),
                                                  QString::fromStdString(FileName), QtFilter(Filter));
    // Qt returns an empty string on cancel; FileName then keeps the proposal.
    if (chosen.isEmpty()) return false;
    FileName = chosen.toStdString();
    return true;
}

} // namespace vcl
