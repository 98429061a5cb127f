-- Time-series tables of the backend records.

CREATE SEQUENCE ts_ids;
CREATE FUNCTION next_id() RETURNS bigint LANGUAGE sql AS $$ SELECT nextval('ts_ids') $$;
