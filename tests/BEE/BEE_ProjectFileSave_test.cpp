/*
 * Saving safely: a new file beside an existing target replaces it only when complete; a locked
 * target and a disk that fills while saving leave the target and the project as they were.
 */
#include "BEE_ProjectFileTestSupport.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>

#include <csignal>

namespace {

using namespace bee_file_test;

using ProjectFileSave = ProjectFileTest;

TEST_F(ProjectFileSave, NewTargetIsWrittenInPlace)
{
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("new.vtp").c_str(), 0, 0), 0);
	EXPECT_EQ(Listing(), std::vector<std::string>{"new.vtp"});
	EXPECT_EQ(BEE_SaveProject(nullptr, 0, 0), 3);
	EXPECT_EQ(BEE_SaveProject("", 0, 0), 3);
	messages.Clear();
}

TEST_F(ProjectFileSave, ExistingTargetIsReplacedWhole)
{
	WriteBytes(Path("shot.vtp"), Bytes(5000, 0xEE));
	Add(BEE_ItemComp, "Comp");
	ASSERT_EQ(BEE_SaveProject(Path("shot.vtp").c_str(), 0, 0), 0);
	EXPECT_EQ(Listing(), std::vector<std::string>{"shot.vtp"});
	const Bytes bytes = ReadBytes(Path("shot.vtp"));
	ASSERT_GE(bytes.size(), 12u);
	EXPECT_EQ(std::memcmp(bytes.data(), "RIFX", 4), 0);
	EXPECT_LT(bytes.size(), 5000u);
}

/* Makes a file that this process cannot write, even as the superuser: immutable where the file
 * system allows it, else read-only. */
class LockedFile {
public:
	explicit LockedFile(const std::string &path) : path_(path)
	{
		const int fd = open(path.c_str(), O_RDONLY);
		int flags = 0;
		if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
			flags |= FS_IMMUTABLE_FL;
			immutable_ = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
		}
		if (fd >= 0)
			close(fd);
		if (!immutable_)
			chmod(path.c_str(), 0444);
	}
	~LockedFile()
	{
		if (immutable_) {
			const int fd = open(path_.c_str(), O_RDONLY);
			int flags = 0;
			if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
				flags &= ~FS_IMMUTABLE_FL;
				ioctl(fd, FS_IOC_SETFLAGS, &flags);
			}
			if (fd >= 0)
				close(fd);
		}
		chmod(path_.c_str(), 0644);
	}
	bool Locked() const { return access(path_.c_str(), W_OK) != 0; }

private:
	std::string path_;
	bool immutable_ = false;
};

TEST_F(ProjectFileSave, LockedTargetIsRefused)
{
	const Bytes old(300, 0x11);
	WriteBytes(Path("locked.vtp"), old);
	LockedFile lock(Path("locked.vtp"));
	if (!lock.Locked())
		GTEST_SKIP() << "no way to lock a file here";
	Add(BEE_ItemComp, "Comp");
	EXPECT_EQ(BEE_SaveProject(Path("locked.vtp").c_str(), 0, 0), BEE_ErrFileLocked);
	EXPECT_EQ(BEE_ErrFileLocked, 787);
	ASSERT_EQ(messages.shown.size(), 1u);
	EXPECT_NE(messages.shown[0].text.find("File \"locked.vtp\" is locked. Please save file under different name."),
	          std::string::npos);
	EXPECT_TRUE(ReadBytes(Path("locked.vtp")) == old);
	EXPECT_EQ(Listing(), std::vector<std::string>{"locked.vtp"});
	messages.Clear();
}

/* Files larger than limit bytes cannot be written while it lives (the write fails as on a full
 * disk). */
class FileSizeLimit {
public:
	explicit FileSizeLimit(rlim_t limit)
	{
		getrlimit(RLIMIT_FSIZE, &saved_);
		previous_ = std::signal(SIGXFSZ, SIG_IGN);
		rlimit lowered = saved_;
		lowered.rlim_cur = limit;
		setrlimit(RLIMIT_FSIZE, &lowered);
	}
	~FileSizeLimit()
	{
		setrlimit(RLIMIT_FSIZE, &saved_);
		std::signal(SIGXFSZ, previous_);
	}

private:
	rlimit saved_ = {};
	void (*previous_)(int) = nullptr;
};

TEST_F(ProjectFileSave, DiskFillingWhileSavingLosesNothing)
{
	BuildSample();
	ASSERT_FALSE(HasFatalFailure());
	const Bytes old(200, 0x22);
	WriteBytes(Path("full.vtp"), old);
	for (const char *name : {"full.vtp", "fresh.vtp"}) {
		SCOPED_TRACE(name);
		ErrCode err;
		{
			FileSizeLimit limit(1000);
			err = BEE_SaveProject(Path(name).c_str(), 0, 0);
		}
		EXPECT_EQ(err, dskFulErr);
		EXPECT_NE(messages.LastShown().find("disk is full."), std::string::npos);
		messages.Clear();
		EXPECT_EQ(Listing(), std::vector<std::string>{"full.vtp"});
	}
	EXPECT_TRUE(ReadBytes(Path("full.vtp")) == old);
	/* the project is whole: saving it without the limit works and opens again */
	ASSERT_EQ(BEE_SaveProject(Path("full.vtp").c_str(), 0, 0), 0);
	ASSERT_EQ(BEE_OpenProject(Path("full.vtp").c_str(), nullptr), 0);
	EXPECT_EQ(ChildNames(project->root), (std::vector<std::string>{"Shots", "Main"}));
}

} // namespace
