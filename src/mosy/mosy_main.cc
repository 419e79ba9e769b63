#include <string>
#include <vector>

#include "mosy/mosy.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return mosy::RunMosy(args, platform::GetProgramPath());
}
