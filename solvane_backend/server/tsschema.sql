-- Time-series tables of the backend records.

CREATE SEQUENCE ts_ids;
CREATE FUNCTION next_id() RETURNS bigint LANGUAGE sql AS $$ SELECT nextval('ts_ids') $$;

-- One copy per data source of its placement and scaling, and the node's
-- power at full output for lights.
CREATE TABLE data_source_relationships (
  data_source_id bigint PRIMARY KEY,
  site_id bigint,
  node_id bigint,
  sensor_id bigint,
  area_id bigint NOT NULL DEFAULT 0,
  device_type bigint NOT NULL DEFAULT 0,
  device_channel bigint NOT NULL DEFAULT 0,
  data_type bigint NOT NULL DEFAULT 0,
  convert_gain double precision NOT NULL DEFAULT 0,
  convert_offset double precision NOT NULL DEFAULT 0,
  min_val double precision NOT NULL DEFAULT 0,
  max_val double precision NOT NULL DEFAULT 0,
  power_at_100 double precision NOT NULL DEFAULT 0,
  updated_at timestamptz
);
CREATE INDEX data_source_relationships_node ON data_source_relationships (node_id);

-- One value of one data source over one interval.
CREATE TABLE interval_facts (
  id bigint PRIMARY KEY,
  site_id bigint NOT NULL DEFAULT 0,
  data_source_id bigint NOT NULL DEFAULT 0,
  interval_type bigint NOT NULL DEFAULT 0,
  interval_start bigint NOT NULL DEFAULT 0,
  interval_start_day bigint NOT NULL DEFAULT 0,
  data double precision NOT NULL DEFAULT 0,
  data_count bigint NOT NULL DEFAULT 0
);
CREATE INDEX interval_facts_start ON interval_facts (interval_start);

-- One reading of one data source.
CREATE TABLE sensor_data (
  id bigint PRIMARY KEY,
  site_id bigint,
  data_source_id bigint,
  unixtime bigint NOT NULL DEFAULT 0,
  value double precision NOT NULL DEFAULT 0
);
