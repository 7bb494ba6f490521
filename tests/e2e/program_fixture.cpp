#include "tests/e2e/program_fixture.h"

#include <cstdlib>
#include <iostream>

namespace e2e {

std::string programPath()
{
    // Another build of the program may be tried against the same tests.
    if (const char* other = std::getenv("PLYRA_E2E_PROGRAM"); other != nullptr && *other != '\0') return other;
    return PLYRA_PROGRAM;
}

void ProgramTest::SetUp()
{
    SessionOptions options;
    options.program = programPath();
    m_session = std::make_unique<ProgramSession>(options);
}

void ProgramTest::TearDown()
{
    if (m_session && HasFailure()) {
        std::cerr << "session files kept in " << m_session->keepFiles() << "\n--- the program's trace:\n"
                  << m_session->trace() << "---\n";
    }
    m_session.reset();
}

}  // namespace e2e
