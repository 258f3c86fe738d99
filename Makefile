# Quorbel: `make run` builds and starts the program on a list outside the
# checkout; `make test` builds
# and runs every test, also under the sanitizers. Each target installs the
# Debian packages it needs first (scripts/deps.sh).
PREFIX ?= /usr/local
BUILD := build
SANITIZE_BUILD := build-sanitize
BENCH_BUILD := build-bench
JOBS ?= $(shell nproc)

.PHONY: all run check test bench install uninstall deb clean

all: $(BUILD)/quorbel

# One configure step a build folder. The program's build folder learns
# whether to build the tests too from the target that first needs it.
$(BUILD)/build.ninja:
	scripts/deps.sh program
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=OFF

$(BUILD)/quorbel: $(BUILD)/build.ninja FORCE
	cmake --build $(BUILD) -j $(JOBS) --target quorbel quorbel_pages

# `make run` keeps its list outside the checkout, where `git clean` cannot
# reach it: $XDG_DATA_HOME/quorbel (made with mode 0700), or LIST=DIR.
LIST ?= $(or $(XDG_DATA_HOME),$(HOME)/.local/share)/quorbel
run: $(BUILD)/quorbel
	mkdir -p "$(LIST)"
	@[ -n "$$(ls -A "$(LIST)")" ] || chmod 0700 "$(LIST)"
	@echo "make run: the list is in $(LIST) (make run LIST=DIR for another folder)"
	./$(BUILD)/quorbel -C "$(LIST)"

# The inner loop: the normal build and its tests only.
check:
	scripts/deps.sh test
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DQUORBEL_WERROR=ON
	cmake --build $(BUILD) -j $(JOBS)
	scripts/with-cups.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

test:
	scripts/deps.sh test
	cmake -S . -B $(BUILD) -G Ninja -DBUILD_TESTING=ON -DQUORBEL_WERROR=ON
	cmake -S . -B $(SANITIZE_BUILD) -G Ninja -DBUILD_TESTING=ON -DQUORBEL_WERROR=ON -DQUORBEL_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug
	cmake --build $(BUILD) -j $(JOBS)
	cmake --build $(SANITIZE_BUILD) -j $(JOBS)
	scripts/with-cups.sh scripts/with-radicale.sh scripts/with-xandikos.sh ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	scripts/with-cups.sh scripts/with-radicale.sh scripts/with-xandikos.sh ctest --test-dir $(SANITIZE_BUILD) --output-on-failure -j $(JOBS)

bench:
	scripts/deps.sh bench
	cmake -S . -B $(BENCH_BUILD) -G Ninja -DBUILD_TESTING=OFF -DQUORBEL_BENCH=ON -DCMAKE_BUILD_TYPE=Release
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	./$(BENCH_BUILD)/quorbel_bench

install: $(BUILD)/quorbel
	cmake --install $(BUILD) --prefix $(PREFIX)

# Removes exactly the files that `make install` put in place, as its
# manifest lists them, under DESTDIR when that is given; folders stay.
uninstall:
	packaging/uninstall.sh $(BUILD)/install_manifest.txt

# The Debian package, built from a copy of the tree so that the tree stays
# clean, left as $(BUILD)/quorbel_<version>_<arch>.deb.
deb:
	scripts/deps.sh deb
	packaging/build-deb.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(SANITIZE_BUILD) $(BENCH_BUILD)

FORCE:
