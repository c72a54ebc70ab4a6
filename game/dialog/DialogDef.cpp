/*
 * Looks up statements by id in declaration order and appends new ones, returning each new
 * statement's position in the list.
 */
#include "dialog/DialogDef.h"

DialogStatement* DialogDef::Statement(int32_t id) const {
    for (const auto& statement : statements)
        if (statement->id == id) return statement.get();
    return nullptr;
}

int32_t DialogDef::AddStatement(std::unique_ptr<DialogStatement> statement) {
    if (!statement) return -1;
    statements.push_back(std::move(statement));
    return int32_t(statements.size()) - 1;
}
