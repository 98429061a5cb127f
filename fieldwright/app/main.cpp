/*
 * Hands the arguments to fieldwrightMain, whose result becomes the exit code.
 */
#include "fieldwrightmain.h"

int main(int argc, char** argv)
{
    return fieldwrightMain(argc, argv);
}
