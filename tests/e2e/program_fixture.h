#pragma once
// The fixture of the end-to-end tests: each test gets a fresh program under its own X server.
// After a failure the session's files are kept and their folder is printed with the trace.

#include "tests/e2e/program_session.h"

#include <gtest/gtest.h>

#include <memory>

namespace e2e {

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ProgramSession& session() { return *m_session; }
    const MainWindowLayout& layout() const { return mainWindowLayout(); }

private:
    std::unique_ptr<ProgramSession> m_session;
};

// The program under test: the one built next to the tests, or PLYRA_E2E_PROGRAM when set.
std::string programPath();

}  // namespace e2e
