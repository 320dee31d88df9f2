/*
 * FuzzSupport.h -- what the fuzz harnesses share: the library started once per process with its
 * messages silenced, and each input put in a file of its own that FILE opens for reading.
 */
#ifndef FUZZ_SUPPORT_H
#define FUZZ_SUPPORT_H

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "FILE.h"
#include "SLU.h"
#include "STR.h"
#include "U.h"
#include "VT.h"

namespace fuzz {

/* Starts U, the string tables and FILE on the first call; reports are neither shown nor logged, so
 * that damaged inputs cost no output. */
inline void StartLibrary()
{
	static bool started = false;
	if (started)
		return;
	started = true;
	if (U_Birth("fuzz", 0) != 0 || STRp_BirthStrTab(VT_GetStrTabDescriptors()) != 0 ||
	    FILE_Birth() != 0)
		std::abort();
	Up_SetInteract(0);
}

/* The input as a file open for reading, with its chunk file state; closed and removed when the
 * scope ends. */
class InputFile {
public:
	InputFile(const uint8_t *data, size_t size)
	{
		path_ = "/tmp/vt-fuzz-" + std::to_string(getpid()) + ".bin";
		FILE *out = std::fopen(path_.c_str(), "wb");
		if (out == nullptr)
			std::abort();
		if (size > 0 && std::fwrite(data, 1, size, out) != size)
			std::abort();
		std::fclose(out);
		if (FILE_New(path_.c_str(), &spec_) != 0 || FILE_Open(spec_, FILE_PermRead) != 0 ||
		    SLU_InitFile(spec_, &state_) != 0)
			std::abort();
	}
	~InputFile()
	{
		FILE_Dispose(spec_);
		std::remove(path_.c_str());
	}
	InputFile(const InputFile &) = delete;
	InputFile &operator=(const InputFile &) = delete;

	SLU_File *state() { return &state_; }
	void Rewind() { FILE_SetPos(spec_, FILE_FromStart, 0); }

private:
	std::string path_;
	FILE_Spec spec_ = nullptr;
	SLU_File state_{};
};

} // namespace fuzz

#endif
