/*
 * Reports on stderr the total of statement errors, then the message and SQL of those the
 * connection still lists; without --verbose, or at zero errors, it stays silent.
 */
#include <iostream>

#include "cli/cli_context.h"
#include "db/data_base.h"

namespace qm::cli {

void printStatementErrors(const db::DataBase& db, const CliContext& context) {
  if (!context.verbose || db.statementErrorCount() == 0) return;
  std::cerr << "Statement errors ignored: " << db.statementErrorCount() << " (the last "
            << db.statementErrors().size() << " follow)\n";
  for (const db::StatementError& e : db.statementErrors()) std::cerr << "  " << e.message << "\n    " << e.sql << "\n";
}

}  // namespace qm::cli
