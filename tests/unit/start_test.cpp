// The start-up's common part over the in-memory system: the run of the
// program and the report of a start that cannot reach it.
#include <gtest/gtest.h>

#include <csetjmp>
#include <string>

#include "platform/start.h"
#include "tests/fake/fake_sys.h"

namespace {

// run_program finishes the vector, writes standard output out before it
// hands the status on.
TEST(run_program, flushes_then_exits_with_the_status)
{
    fake::reset();
    std::jmp_buf back;
    fake::st.exit_jump = &back;
    char name[] = "UNFLAG", zone[] = "0", path[] = "S", out[] = "O", junk[] = "X";
    char *argv[] = {junk, path, zone, out, junk};
    if (setjmp(back) == 0)
        run_program(name, 3, argv);
    EXPECT_EQ(argv[0], name);
    EXPECT_EQ(argv[4], nullptr);
    EXPECT_EQ(fake::st.exit_status, 5);
    EXPECT_EQ(fake::st.out, banner() + "Illegal default zone.");
    EXPECT_EQ(fake::st.out_writes, 1);
}

TEST(startup_failure, writes_to_standard_error_and_exits)
{
    fake::reset();
    std::jmp_buf back;
    fake::st.exit_jump = &back;
    if (setjmp(back) == 0)
        startup_failure("\r\nNo space for command line argument vector\r\n", 1);
    EXPECT_EQ(fake::st.exit_status, 1);
    EXPECT_EQ(fake::st.err, "\r\nNo space for command line argument vector\r\n");
    EXPECT_EQ(fake::st.out, "");
}

}
