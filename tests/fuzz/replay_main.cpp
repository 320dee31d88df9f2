/*
 * Runs a fuzz harness over saved inputs, without the fuzzer: each argument is a file or a folder
 * of files. Used by the tests to replay the corpus under the sanitizers.
 */
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

int main(int argc, char **argv)
{
	std::vector<std::filesystem::path> inputs;
	for (int i = 1; i < argc; ++i) {
		const std::filesystem::path arg(argv[i]);
		if (std::filesystem::is_directory(arg)) {
			for (const auto &entry : std::filesystem::directory_iterator(arg))
				if (entry.is_regular_file())
					inputs.push_back(entry.path());
		} else if (std::filesystem::is_regular_file(arg)) {
			inputs.push_back(arg);
		} else {
			std::fprintf(stderr, "%s: no such corpus file or folder\n", argv[i]);
			return 1;
		}
	}
	std::sort(inputs.begin(), inputs.end());
	if (inputs.empty()) {
		std::fprintf(stderr, "no inputs to replay\n");
		return 1;
	}
	for (const auto &path : inputs) {
		std::ifstream in(path, std::ios::binary);
		const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
		                                 std::istreambuf_iterator<char>());
		LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
	}
	std::printf("replayed %zu inputs\n", inputs.size());
	return 0;
}
