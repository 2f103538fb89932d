# Two commands: `make run` starts the program, `make test` builds and runs every test.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: run test build configure deps bench package

deps:
	bash scripts/install-deps

configure: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: configure
	cmake --build $(BUILD_DIR) -j$(JOBS)

run: build
	$(BUILD_DIR)/cafe

test: build
	bash scripts/install-deps --tests
	bash scripts/start-print-queue
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

bench: build
	$(BUILD_DIR)/bench/bench_sales
	$(BUILD_DIR)/bench/bench_catalog
	$(BUILD_DIR)/bench/bench_workbook
	$(BUILD_DIR)/bench/bench_backup
	$(BUILD_DIR)/bench/bench_reports
	$(BUILD_DIR)/bench/bench_server_reports
	$(BUILD_DIR)/bench/bench_close
	$(BUILD_DIR)/bench/bench_records
	$(BUILD_DIR)/bench/bench_startup
	$(BUILD_DIR)/bench/bench_sale_beside_reads
	$(BUILD_DIR)/bench/bench_logo
	$(BUILD_DIR)/bench/bench_first_paint
	$(BUILD_DIR)/bench/bench_tills
	$(BUILD_DIR)/bench/bench_migration

# The Debian package build/cafe-accounting_<version>_amd64.deb.
package: build
	cd $(BUILD_DIR) && cpack -G DEB
