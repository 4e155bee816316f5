// velmora: the application's process entry.
#include "Velmora.Linux/Head.h"
#include "pages/App.h"

int main(int argc, char** argv)
{
    return Velmora::Linux::Program::Main(argc, argv, [] { return new Velmora::App(); });
}
